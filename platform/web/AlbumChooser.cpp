#include "platform/AlbumPicker.h"

// The browser has no chooser process: the page's file input, opened through onOpen, answers
// with fileDropped().
bool AlbumPicker::startChooser() { return false; }
void AlbumPicker::stopChooser() {}
void AlbumPicker::poll() {}
