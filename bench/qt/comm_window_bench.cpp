// How long the communication window takes to show one gathered batch of sentences when it is
// already full: at x60 a batch is 240 lines (1200 cycles a second, five flushes a second), every
// one of them different while a replay moves the altitude. The view is shown (offscreen) at its
// size in the window, so layout and painting cost what they cost on a screen.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>

#include <cstdio>

#include "serial/comm_window.h"

namespace {

// A sentence of the kind the instrument sends, different for each number.
QString sentence(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "\x02#AL +%05dT+25%02X\r\x03", number % 40000, number % 256);
    return visible_sentence(text);
}

void BM_comm_window_full_batch(benchmark::State& state)
{
    const int batch = static_cast<int>(state.range(0));
    QPlainTextEdit view;
    view.resize(277, 110);
    view.show();
    CommWindowFeed feed(view);
    int number = 0;
    for (int i = 0; i < COMM_WINDOW_LINES; ++i) {
        feed.appendLine(sentence(number++), CommWindowFeed::Show::Gathered);
    }
    feed.flush();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            feed.appendLine(sentence(number++), CommWindowFeed::Show::Gathered);
        }
        feed.flush();
        view.repaint();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// x1 (4 lines a flush) and x60 (240).
BENCHMARK(BM_comm_window_full_batch)->Arg(4)->Arg(240)->Unit(benchmark::kMicrosecond);

}  // namespace
