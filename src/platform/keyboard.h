#pragma once
// The console keyboard: a byte buffer like the BIOS one. Ordinary keys are
// one CP866 byte; extended keys are a prefix (0 or 224) and a scan code.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t KEYBOARD_BUFFER_CAPACITY = 256;

// True when a byte is waiting; one input poll.
bool keyboard_hit();
// Waits for a byte, polling, and takes it. In the text mode, without a
// script, this reads the terminal without echo; once standard input has
// ended, the run ends with status 3.
uint8_t keyboard_read_byte();

// Used by the display backends and the script: queue bytes. Bytes that do not
// fit are dropped, as a full BIOS buffer drops keystrokes.
void keyboard_push(std::string_view bytes);
void keyboard_push_byte(uint8_t byte);
void keyboard_push_extended(uint8_t prefix, uint8_t scan_code);
size_t keyboard_pending();
void keyboard_clear();

// Key names of the input script and their bytes ("Esc", "F5", "Ctrl+Home"...).
// Returns false for a name it does not know.
bool keyboard_bytes_for_name(std::string_view name, uint8_t bytes[2], int& count);
