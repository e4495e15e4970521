// Grid and stack files as they enter the model: recognising the format of a
// file from its first bytes and putting the input directory in front of
// relative names. The reading itself is GridFiles::readGrid and
// GridFiles::readStack (grid_files.h, grid_reader.cpp).
//
// Formats (all binary values little-endian IEEE):
// - text grid: "ncols"/"NCOLS" (behind a UTF-8 byte-order mark or not) ...
//   six keyword-value header lines (ncols, nrows, xllcorner or xllcenter,
//   yllcorner or yllcenter, cellsize, nodata; the nodata line may be left
//   out, -9999 then), then the cells row by row from the north, each row
//   from the west;
// - binary double/float grid: twelve header values (ncols, nrows, xllcorner,
//   yllcorner, cellsize, nodata = -9999, count, minimum, maximum, sum, mean,
//   standard deviation), then the cells in the same order;
// - text stack: "stack..." and twelve keyword-value pairs (the twelfth the
//   highest level n), then n+1 values per cell; binary stacks as binary grids
//   with n+1 values per cell;
// - netCDF ("CDF" or "\x89HDF"): one record of a variable, named
//   "file<variable>timestep" (netcdf_grid_reader.h);
// - GIF ("GIF8") radar images of pixel indices (gif_raster_reader.h).
#ifndef KORVO_FRAMEWORK_GRID_READER_H
#define KORVO_FRAMEWORK_GRID_READER_H

#include <cstddef>
#include <iosfwd>
#include <string>

enum class GridFileFormat { Unknown, Text, BinaryDouble, BinaryFloat, Netcdf, Gif };

// Bytes a format decision may look at: a whole binary double header.
constexpr std::size_t kFormatProbeBytes = 96;

// Format of a grid file from its first `count` bytes (count <= kFormatProbeBytes
// of them are used). A file too short for a decision is Unknown; a binary file
// is recognised once its sixth header value (-9999) could be read.
GridFileFormat detectGridFileFormat(const unsigned char* bytes, std::size_t count);
// Format of a stack file: Text ("stack"), BinaryDouble, BinaryFloat or Unknown.
GridFileFormat detectStackFileFormat(const unsigned char* bytes, std::size_t count);

// The header of a text grid or stack from the start of `stream` (a UTF-8
// byte-order mark skipped): `count` keyword-value pairs, the values in their
// fixed order (ncols, nrows, x, y, cellsize, nodata, ...) into
// header[0..count-1]. The keywords are not interpreted, except that a third
// or fourth keyword "xllcenter" or "yllcenter" (in any case) gives the centre
// of the lower-left cell, whose corner then goes into the header (centre -
// cellsize / 2). In a grid header (count 6) a fifth keyword "dx" (cells that
// are not square, with a "dy" line) is refused, and where the cells begin
// in place of the sixth line the nodata is -9999, the stream left at the
// first cell. ncols and nrows
// must be whole numbers, in a grid header (count 6) written as integers
// ("60.5" and "6e1" are refused; a stack may write "4.000000"), every value
// a number as a whole word. Returns the number of values read; where a value
// cannot be read, `fault` (when given) receives ": header line <n>
// (<keyword>) holds "<word>" where a [whole] number belongs", that the
// header ends, or that the cells of dx and dy are not a grid's.
int readTextGridHeader(std::istream& stream, int count, double* header, std::string* fault = nullptr);

// True when the grid file `fileName` (taken as it is) exists and holds a
// whole header and every value its header announces: a file that another
// program is still writing is not complete. netCDF and GIF files count as
// complete once recognised; an empty or unrecognisable file does not.
bool gridFileComplete(const std::string& fileName);

// Pause between two attempts to open a grid file [ms], 200 by default: a
// file that another program is still moving into place gets six attempts.
// A test or a fuzz harness sets 0 so that a missing file costs no waiting.
void setGridOpenRetryPause(int milliseconds);
int gridOpenRetryPause();

// While one lives, a grid file that cannot be opened after every attempt is
// reported with this description of where the file is named (the grid and
// its control-file line, "grid landuse of [standard_grids] line 4"). Scopes
// nest; the innermost counts.
class GridFileSource {
public:
    explicit GridFileSource(std::string description);
    ~GridFileSource();
    GridFileSource(const GridFileSource&) = delete;
    GridFileSource& operator=(const GridFileSource&) = delete;

private:
    std::string previous_;
};

// Puts `directory` in front of `name` unless the name is absolute: "/..." or
// "\\..." (a leading double backslash), or a drive such as "C:\..." or "C:/...".
// No separator is added: the directory carries its own.
void prefixPath(const std::string& directory, std::string& name);

#endif
