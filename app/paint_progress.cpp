// The progress text and its painting.
#include "app/paint_progress.h"

#include <QPainter>
#include <QWidget>
#include <cstdio>

#include "common/calendar.h"
#include "qt_window.h"
#include "report/progress.h"
#include "report/report_options.h"

namespace {
constexpr int kDateTextSize = 12;
}

int FormatProgressText(char* text) {
    // Three separate buffers, because all three dates must still be readable when the single
    // snprintf call below runs.
    char fromText[kDateTextSize];
    char toText[kDateTextSize];
    char currentText[kDateTextSize];
    DateToText(fromText, g_reportOptions.fromDate);
    DateToText(toText, g_reportOptions.toDate);
    DateToText(currentText, g_progressState.currentDay);
    const int length =
        std::snprintf(text, kProgressTextSize,
                      "[%s]-[%s]\n[%s] = Date Being Read\n[%ld] = Days Read\n[%ld] = Procedures "
                      "Read\n[%ld] = Procedures Written",
                      fromText, toText, currentText, static_cast<long>(g_progressState.daysRead),
                      static_cast<long>(g_progressState.recordsRead),
                      static_cast<long>(g_progressState.recordsWritten));
    // snprintf returns the length the uncut text would have had: 230 becomes 199, the characters
    // actually stored.
    return std::min(length, kProgressTextSize - 1);
}

int32_t PaintProgress(HWND window) {
    QWidget* widget = WidgetFromWindow(window);
    QPainter painter(widget);
    // DrawFinalFigures sets this to 1 just around its synchronous repaint, so later paints leave
    // the area blank.
    if (g_progressState.showProgress == 1) {
        char text[kProgressTextSize];
        FormatProgressText(text);
        painter.setPen(Qt::black);
        // Without Qt::TextSingleLine the newlines break the text, and each line is centred by
        // itself.
        painter.drawText(widget->rect(), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromLatin1(text));
    }
    return 1;
}
