#pragma once

class TF_ImpressaoEtiquetas;

// Pre-labels at the station: F9 (and, on lines that work from pre-labels, the end of every weighing) reads
// the next box's pre-label in its dialog; the pre-label read is recorded with the box.
namespace PreEtiquetas {

// Connects the station's pre-label button.
void Liga(TF_ImpressaoEtiquetas& form);
// Reads a pre-label (btnLerPreEtiquetaClick).
void btnLerPreEtiquetaClick(TF_ImpressaoEtiquetas& form);
// After a weighing on a line that works from pre-labels: the next pre-label is read once the weighing's
// handler is done (never inside it).
void LeProximaDepois(TF_ImpressaoEtiquetas& form);

}  // namespace PreEtiquetas
