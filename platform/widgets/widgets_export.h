#pragma once
// Symbols of the widgets layer are visible to the plug-in and the host that link it.
#define VORNE_WIDGETS_EXPORT __attribute__((visibility("default")))
