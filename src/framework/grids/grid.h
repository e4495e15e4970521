// The grid types shared by every model part.
//
// A grid is an array of row pointers; row r (1 = northernmost) is an array of
// doubles indexed by column, columns counted from 1 (column 0 exists but is
// not used). A grid may exist only for its own first to last rows: the other
// row pointers are null. Rows come from GridMemory::matrix and are
// carved from a few large chunks, so the row pointers are the only way to the
// data.
//
// A stack (layered grid) is an array of row pointers, each an array of column
// pointers, each pointing to the values of levels 0..n of that cell
// (GridMemory::matrix3d). Level 1 stands for the cell when the stack is
// treated as a plain grid.
#ifndef KORVO_FRAMEWORK_GRID_H
#define KORVO_FRAMEWORK_GRID_H

using Grid = double**;
using Stack = double***;

#endif
