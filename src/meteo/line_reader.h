// Line-by-line reading of the meteorological input files (station data,
// regression and input-list files) from a saved byte offset.
//
// The interpolators keep only one block of rows in memory and close their
// files between blocks, so every block starts where the previous one ended:
// the reader keeps the byte offset of the next line and the number of the
// line last read (for messages that name a line). The file is opened in
// binary mode, so offsets are byte offsets. LF and CRLF line ends are
// accepted; a last line without a line end is a line.
#ifndef KORVO_METEO_LINE_READER_H
#define KORVO_METEO_LINE_READER_H

#include <fstream>
#include <string>

class LineReader {
public:
    // Opens `name` at byte `offset`; the line there has number `lineNumber`.
    // False when the file cannot be opened (errno then holds the system's
    // reason; a folder is EISDIR) or positioned.
    bool open(const std::string& name, std::streamoff offset = 0, int lineNumber = 1);
    bool isOpen() const { return in_.is_open(); }
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line);
    // Closes the file; false when closing failed.
    bool close();

    // Byte offset of the next line, where a later open goes on.
    std::streamoff offset() const { return offset_; }
    // Number of the line last read (the line before `offset`).
    int lineNumber() const { return nextLine_ - 1; }
    // Number of the next line.
    int nextLineNumber() const { return nextLine_; }

private:
    std::ifstream in_;
    std::streamoff offset_ = 0;
    int nextLine_ = 1;
};

#endif
