// The screen's size in twips, and centring a window on it.
#pragma once

class QWidget;

double screenWidthTwips();
double screenHeightTwips();
// Places the window's inside area in the middle of the primary screen.
void centreOnScreen(QWidget* window);
