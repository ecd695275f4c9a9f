// The engine tests' recording window, built here too: the page tests route it to the page.
#include "engine/support/recording_window.cpp"
