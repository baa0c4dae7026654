// The graphical OK button of the small windows: it shows only its picture.
#pragma once

class QPushButton;
class QWidget;

// A button named CmdOK showing the OK picture, read out as "OK".
QPushButton* makeOkButton(QWidget* parent);
