// The engine tests' recording window, built here too: the site page tests give it to the engine
// as its window and use it as the page's message boxes.
#include "engine/support/recording_window.cpp"
