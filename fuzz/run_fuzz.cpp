// A whole run of the toy catchment (6 x 5 cells, two subbasins, two
// interpolated variables of three stations and three hourly rows): the input
// is the control file; the grids and station files lie in "input/".
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo_fuzz::FreshDirectory directory("run");
    korvo_fuzz::writeToyCatchment();
    korvo_fuzz::runControlFile(korvo_fuzz::asText(data, size));
    return 0;
}
