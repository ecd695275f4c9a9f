// The fuzz entry functions, compiled into the replay tests exactly as the fuzz targets compile
// them (fuzz/CMakeLists.txt), together with the recording window and link port the receive-path
// entry drives the engine with.

#include "../../../fuzz/entries/binary_search_entry.cpp"
#include "../../../fuzz/entries/receive_path_entry.cpp"
#include "../../../fuzz/entries/sms_search_entry.cpp"

#include "../../engine/support/recording_link_port.cpp"
#include "../../engine/support/recording_window.cpp"
