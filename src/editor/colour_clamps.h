#pragma once
// The editor's real-number clamps. Their results are 64-bit reals so that a
// caller comparing a 32-bit component loses nothing; equal arguments give
// the first one. A clamp to [low, high] is float_min(float_max(v, low), high).

inline double float_min(float a, float b) { return a <= b ? a : b; }
inline double float_max(float a, float b) { return a >= b ? a : b; }
