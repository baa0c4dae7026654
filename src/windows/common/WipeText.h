// Emptying a box that held a secret.
#pragma once

class QLineEdit;

// Empties the box and lets go of its text and its undo steps, the text's buffer wiped where the box
// held the only reference. QLineEdit::clear() would keep both: the buffer (all but its first
// character) for the next typing, and the removed characters as undo steps.
void wipeText(QLineEdit* box);
