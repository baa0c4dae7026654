// Copying a control's settings onto a new control of the same class (control array elements).
#pragma once

class QWidget;

// Copies what a form designer would keep for the control: every stored, designable, writable property
// (geometry, caption, picture, tooltip, accessible name, enabled, check state, frame, ...) and its
// dynamic properties (such as the twips geometry), the palette, font and cursor when set on the
// control itself, and its background role. Not copied: objectName, window properties, signal
// connections, children. `to` must be of from's class and freshly made.
void copyControl(const QWidget* from, QWidget* to);
