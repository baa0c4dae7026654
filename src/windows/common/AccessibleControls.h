// What screen readers are told about our own controls: the pictures that act and those that decorate
#pragma once

namespace accessibility {

// Registers how ClickLabel and plain pictures are read out; once is enough, more do nothing. Every
// window does it as it is built.
void install();

} // namespace accessibility
