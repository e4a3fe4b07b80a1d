// Image resampling with a separable Lanczos-3 filter, the one the compression tool uses:
// sharper than bilinear or box averaging at the same size, which keeps scanned text legible
// after downsampling.
//
// Pure function, any thread.
#pragma once

#include <QImage>

// `source` resampled to width x height (both >= 1) with a Lanczos-3 kernel, widened by the
// reduction factor when shrinking so every source pixel contributes. Grayscale8 stays
// Grayscale8; anything else is resampled as RGB888. A null source gives a null image.
QImage lanczos_resample(const QImage& source, int width, int height);
