#pragma once

#include "reports/report_layout.h"

class QPainter;
class QPagedPaintDevice;

// Paints one page in report pixels; the caller scales the painter to the device.
void PaintReportPage(QPainter &painter, const TReportPage &page);

// Paints the pages one after another on a device that has pages (a PDF writer, a printer):
// the painter must be active on it. Pages are laid out one at a time; `progress` (page, count)
// may stop the run by returning false. False when stopped.
// `first` and `last` (0-based, -1: the last page) choose a range of pages.
bool PaintReport(TReportLayout &layout, QPagedPaintDevice &device, QPainter &painter,
                 const std::function<bool(int page, int count)> &progress = {}, int first = 0,
                 int last = -1);
