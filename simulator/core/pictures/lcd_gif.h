// Animated GIFs of the LCD, GIF89a written here (the LZW in gif_lzw.h), the same bytes in the
// native programs and in the page's module. The picture is the saved PNG's: 228 x 128, each LCD
// pixel a 2 x 2 block, black on the LCD's light ground, two colours. Every LCD frame is shown for a
// whole number of event points of the instrument's own clock (50 ms each, whatever the host's
// pace), so the same frames always give the same bytes. The animation loops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/instrument/event_pacer.h"
#include "core/text/file_save.h"
#include "display/lcd.h"

constexpr int LCD_GIF_SCALE = 2;
constexpr int LCD_GIF_WIDTH = LCD_WIDTH * LCD_GIF_SCALE;    // 228
constexpr int LCD_GIF_HEIGHT = LCD_HEIGHT * LCD_GIF_SCALE;  // 128
// GIF delays count hundredths of a second.
constexpr int LCD_GIF_CENTISECONDS_PER_EVENT_POINT = static_cast<int>(EVENT_POINT_MS / 10);
static_assert(EVENT_POINT_MS % 10 == 0, "an event point is a whole number of a GIF's hundredths");
// A GIF delay is a 16-bit field: a still longer than 655.35 s goes on in further pictures.
constexpr int LCD_GIF_MAX_DELAY = 65535;
// The palette: index 0 the LCD's ground (LCD_GROUND_GREY, as in the saved PNG), index 1 black.

// Writes one GIF, picture by picture, to a file or a string. After the first picture, each one
// covers only the rectangle of pixels that changed and leaves the rest in place ("do not
// dispose"), so a still costs nothing and a changed digit costs only its box.
class LcdGifWriter {
public:
    LcdGifWriter() = default;
    LcdGifWriter(const LcdGifWriter&) = delete;
    LcdGifWriter& operator=(const LcdGifWriter&) = delete;
    // An open GIF is finished; close() is the way to learn of a failed write.
    ~LcdGifWriter();

    // Starts the GIF for `path` and writes its header. The file appears whole at close(); until
    // then, and after a failed write, an old file of that name stays as it was (core/text/file_save.h).
    // On failure returns false and puts the reason into `error` ("cannot open for writing: No such
    // file or directory").
    bool open_file(const std::string& path, std::string& error);
    // Appends the GIF to `out`, which must outlive the writer's open time.
    bool open_memory(std::string& out, std::string& error);

    // Adds `frame`, shown for `event_points` (at least 1; less counts as 1). False after a write
    // failure; close() reports it.
    bool add(const LcdFrame& frame, int64_t event_points);

    // Writes the trailer and closes the file. False, with the reason, if any write failed or no
    // picture was added ("nothing recorded"); the writer is closed either way.
    bool close(std::string& error);

    bool is_open() const { return open_; }
    // GIF pictures written so far (a long still takes more than one).
    int64_t pictures() const { return pictures_; }
    // Bytes handed to the file or string so far.
    uint64_t bytes() const { return sink_.bytes; }

private:
    struct Sink {
        std::unique_ptr<FileSave> file;
        std::string* memory = nullptr;
        uint64_t bytes = 0;
        int write_errno = 0;  // errno of the first failed file write
    };

    bool open(std::string& error);
    bool put_picture(const LcdFrame& frame, int left, int top, int right, int bottom, int delay);
    bool write(const std::string& bytes);
    bool fail();
    void release();
    void reset();

    bool open_ = false;
    Sink sink_;
    bool failed_ = false;
    std::string failure_;
    bool has_canvas_ = false;
    LcdFrame canvas_{};  // what a viewer shows after the pictures so far
    int64_t pictures_ = 0;
};
