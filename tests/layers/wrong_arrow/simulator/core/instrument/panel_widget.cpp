// Fixture: Qt inside the Qt-free core, which the layer check must refuse.
#include <QWidget>
