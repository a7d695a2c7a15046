#pragma once
// The colour editor: the image in its category colours beside the etalon
// and category swatches.
#include <string>

void edit_category_colours(const std::string& image_path, const std::string& etalon_path);
// Shows on row 24, once the legend is back, what the editor could not do
// (a file it could not write, a screen it cannot edit on), then forgets it.
void show_editor_message();
