/*
 * Gives the canvas host interface its out-of-line virtual destructor.
 */
#include "editor/TextCanvasHost.h"

TextCanvasHost::~TextCanvasHost() = default;
