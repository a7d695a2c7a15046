#pragma once
// The mouse cursor shown and hidden around every drawing, by the command
// loop and the editor above and by the message rows here.
void show_mouse_cursor();
void hide_mouse_cursor();
