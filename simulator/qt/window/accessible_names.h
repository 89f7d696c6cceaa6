// What a screen reader announces for the window's controls: a name for each, the words the page
// uses for the same control (simulator/web/site/index.html), and a description where the name
// alone does not say what it does. The face's painted controls get the roles they act as: the
// click areas over the keys are buttons that can be pressed, the LCD and the lamp are pictures.
#pragma once

#include <QString>

#include "core/instrument/panel.h"

class QWidget;
class TForm1;

// The roles of the painted controls; once per program, before their first accessible query.
void install_accessible_roles();

// Names and describes every control of the window, found by its object name.
void name_window_controls(TForm1& window);

// The lamp as the page says it: "Alarm lamp: red".
QString lamp_accessible_name(LampColour colour);
