#pragma once
#include <string>

// Writes the frame buffer as an indexed 8-bit PNG: one byte per pixel, the
// colour registers widened to 8 bits as its palette (16 entries on the
// 16-colour screen), no mouse cursor.
bool write_screenshot_png(const std::string& path, std::string& error);
