# The fuzz targets: name, source and the libraries of the code they reach.
# Both fuzz/CMakeLists.txt (libFuzzer builds) and fuzz/replay/CMakeLists.txt
# (the corpus replay of the normal build) take the list from here, so a new
# target is replayed as soon as it is fuzzed.
set(TAVRO_FUZZ_TARGETS pcx_image editor_files histogram_file input_script console_font export_reading import_scan)
set(TAVRO_FUZZ_SOURCE_pcx_image pcx_image_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_pcx_image tavro_image tavro_startup tavro_platform_core)
set(TAVRO_FUZZ_SOURCE_editor_files editor_files_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_editor_files tavro_editor tavro_startup)
set(TAVRO_FUZZ_SOURCE_histogram_file histogram_file_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_histogram_file tavro_categoriser_core)
set(TAVRO_FUZZ_SOURCE_input_script input_script_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_input_script tavro_platform_core)
set(TAVRO_FUZZ_SOURCE_console_font console_font_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_console_font tavro_text)
set(TAVRO_FUZZ_SOURCE_export_reading export_reading_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_export_reading tavro_export_core tavro_geo)
set(TAVRO_FUZZ_SOURCE_import_scan import_scan_fuzz.cpp)
set(TAVRO_FUZZ_LIBS_import_scan tavro_scan_readers)

