#pragma once

class QWidget;

// Enables or disables a whole screen or panel, level by level: line edits become read-only (they stay
// enabled), other editors, buttons, check boxes, radio buttons, date editors, combo boxes and grids are
// enabled or disabled; labels, panels, group boxes and pages are left as they are, but what they contain
// is reached. Windows the screen owns (its dialogs) are not part of it and are left as they are.
void HabilitaControles(QWidget* container, bool habilita);
