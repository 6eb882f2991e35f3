#pragma once

#include <QPalette>

// What a dark desktop theme hands the app as its palette: light text on near-black. Set it on
// the application before the app's look is applied, as at a start under a dark theme.
inline QPalette darkSystemPalette()
{
    QPalette p;
    const QColor text(0xE8, 0xE8, 0xE8), window(0x24, 0x24, 0x24), base(0x1A, 0x1A, 0x1A);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Button, QColor(0x33, 0x33, 0x33));
        p.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return p;
}
