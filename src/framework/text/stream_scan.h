// Reading values from text streams the way the control-file readers need it:
// scanf-style conversions on a std::istream, and line reads that accept LF
// and CRLF line ends and a last line without a line end.
#ifndef KORVO_FRAMEWORK_STREAM_SCAN_H
#define KORVO_FRAMEWORK_STREAM_SCAN_H

#include <initializer_list>
#include <iosfwd>
#include <string>

// One destination of a conversion, like a pointer argument of scanf.
// Integer conversions (%d, %i, %u, %ld, ...) store into int or long, floating
// conversions (%f, %lf, %e, %g, ...) into double or float, %s and %c into a
// std::string (%c also into a single char).
class ScanTarget {
public:
    enum class Kind { Int, Long, Double, Float, Text, Char };
    ScanTarget(int* target) : kind_(Kind::Int), target_(target) {}
    ScanTarget(long* target) : kind_(Kind::Long), target_(target) {}
    ScanTarget(double* target) : kind_(Kind::Double), target_(target) {}
    ScanTarget(float* target) : kind_(Kind::Float), target_(target) {}
    ScanTarget(std::string* target) : kind_(Kind::Text), target_(target) {}
    ScanTarget(char* target) : kind_(Kind::Char), target_(target) {}
    Kind kind() const { return kind_; }
    void* target() const { return target_; }

private:
    Kind kind_;
    void* target_;
};

// Converts from the current position of the stream as fscanf does with the
// format: white space in the format skips any white space of the input (line
// ends included); %[*][width][h|l|ll]d,i,u,f,e,g,E,G,s,c and %% are
// understood; any other character must match the input. Unlike fscanf, a
// number is its whole field: it must end at white space, the end of the
// input, the character the format expects next or one of ",;()", so
// "2001abc", "0x10" (but as %i) and "1.5e" fail the conversion. %d and %u
// read a whole number, also in the floating form of an exact integral value
// ("2.4e1" is 24); a fraction ("2.5") or a value outside the range of its
// target fails. Returns the number of values stored, or -1 when the input
// ends before the first conversion.
int scanStream(std::istream& in, const char* format, std::initializer_list<ScanTarget> targets);

// True when white space or the end of the input follows: the value just
// read was a whole word ("7,5" read as "%lf" stops before ",").
bool atWordEnd(std::istream& in);

// Reads the next field (the characters up to white space, as "%s") and
// converts it whole as "%lf" does: "12abc", "7,5", "1.5.25" and "1.5e" are
// no numbers, where "%lf" would take the number they start with. False at
// the end of the input or when the field is no number (the field is read).
bool scanWholeNumber(std::istream& in, double& value);

// Reads one line of any length without its line end (LF or CRLF). A last line
// without a line end is a line. Returns false when no line was left.
bool readLine(std::istream& in, std::string& line);

// At the start of a file: skips the UTF-8 byte order mark that some editors
// write in front of the first line, else leaves the position at the start.
void skipByteOrderMark(std::istream& in);

// Lines from the current position to the end of the stream (a last line
// without a line end counts); the position stays where it was. A count read
// from a file is checked against it before anything is allocated for it:
// every entry of a table takes at least one line.
long long linesLeft(std::istream& in);

#endif
