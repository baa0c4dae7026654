// The password generator's rules, and what its passwords are made of.
#pragma once

#include <QObject>

class TestPasswordGen : public QObject {
    Q_OBJECT

private slots:
    void passwords_data();
    void passwords();
    void ruleText_data();
    void ruleText();
};
