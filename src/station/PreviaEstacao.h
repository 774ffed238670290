#pragma once

class QWidget;

// Shows the last label this station printed, drawn as its printer printed it (the label preview), in a
// window of its own; without one yet, says so.
void MostrarUltimaEtiqueta(QWidget* pai);
