// Every exit code of Korvo, named once. A failure writes its FATAL entry and
// throws one of these (failWithEntry); the program entry ends the process
// with it (a code above 255 with status 255). README.md lists the same codes
// with their meaning, and a test holds the two lists together.
//
// The table is one list, so that the constants and the list the test walks
// cannot drift apart: X(name, code) per code, ascending.
#ifndef KORVO_FRAMEWORK_EXIT_CODES_H
#define KORVO_FRAMEWORK_EXIT_CODES_H

#define KORVO_EXIT_CODES(X)                                                                                            \
    X(kSuccess, 0)                  /* every control file ran to its end; also --help and --version */                 \
    X(kNoMemory, 1)                 /* no memory for a grid, the grid table or a statistic; a few set-up checks */     \
    X(kUsage, 2)                    /* no argument at all (usage shown) */                                             \
    X(kZoneCodeRange, 3)            /* a zone, region or river-link code outside its range */                          \
    X(kTooManyZones, 4)             /* too many zones, subbasins or regions */                                         \
    X(kLogFileOpen, 5)              /* modell_0.log or the soil model's modell.log cannot be opened */                 \
    X(kFlowTimeError, 6)            /* a negative or nodata flow travel time, or a subbasin without weight */          \
    X(kEmptyZoneGrid, 7)            /* every cell of the zone grid is nodata */                                        \
    X(kSectionValueError, 10)       /* a value of a section that is missing or does not fit (coupling, soil, ET) */    \
    X(kControlFileClose, 11)        /* the control file or its .intern copy cannot be closed */                        \
    X(kGridTableFull, 12)           /* no free grid-table entry; albedo missing; a grid stack too shallow */           \
    X(kInternReopen, 14)            /* the .intern copy cannot be opened again */                                      \
    X(kStatisticCreate, 15)         /* a statistic file cannot be created */                                           \
    X(kStatisticClose, 16)          /* a statistic file cannot be closed */                                            \
    X(kControlFileError, 17)        /* a section or value of the control file is missing or unusable */                \
    X(kWriteError, 18)              /* a statistic or grid output file cannot be written */                            \
    X(kReadError, 19)               /* a file cannot be read (the shared read-error entry) */                          \
    X(kGridOpen, 21)                /* a grid file cannot be opened */                                                 \
    X(kGridRead, 22)                /* a grid file cannot be read or does not fit */                                   \
    X(kGridClose, 23)               /* a grid file cannot be closed after reading */                                   \
    X(kStackGeometry, 24)           /* a grid stack has another geometry than the zone grid */                         \
    X(kNodataHole, 25)              /* a nodata hole too big to fill */                                                \
    X(kOutputRefused, 26)           /* an output cannot be created or would overwrite an input; netCDF failures */     \
    X(kGridOutputClose, 27)         /* an output grid file cannot be closed */                                         \
    X(kControlFileOpen, 28)         /* the control file cannot be opened or read; lakes without ponding grid */        \
    X(kTableEntryError, 29)         /* an entry of the land-use or soil table, or a connection block, is unreadable */ \
    X(kSoilLayerCounts, 30)         /* the soil types have different numbers of layers */                              \
    X(kLanduseCode, 31)             /* a land-use code not in the land-use table */                                    \
    X(kSoilTypeCode, 32)            /* a soil type code not in the soil table */                                       \
    X(kGridMissing, 33)             /* a grid that a model part needs is missing */                                    \
    X(kRuleSectionMissing, 34)      /* the rule section of an abstraction or reservoir is missing */                   \
    X(kReservoirDescription, 35)    /* a reservoir lacks or holds an unusable file, V0, C0, dTmin or running mean */   \
    X(kInflowDateMissing, 36)       /* an inflow table has no row for the date of a step */                            \
    X(kRoutingTableOpen, 37)        /* a table of the routing cannot be opened or created */                           \
    X(kRoutingDescription, 38)      /* a routing description or one of its tables cannot be read */                    \
    X(kRoutingTableEnd, 39)         /* an inflow or abstraction table ends before the model period */                  \
    X(kRoutingLineTooLong, 40)      /* a routing description line longer than 2400 characters */                       \
    X(kUnknownSubbasin, 41)         /* a routing description with an unknown subbasin, a loop or a bad divisor */      \
    X(kInflowError, 42)             /* an inflow of a routing description that cannot be used */                       \
    X(kNoRunoff, 43)                /* the routing without the soil model's subbasin runoff */                         \
    X(kUnknownMode, 44)             /* an abstraction of unknown mode; a single-layer ET method with more layers */    \
    X(kMonthlyValuesMissing, 45)    /* fewer than 12 monthly Hamon or Haude factors */                                 \
    X(kInputMissing, 46)            /* evapotranspiration without an input its method needs */                         \
    X(kNeedsSoilModel, 47)          /* the infiltration model switched on without the soil model */                    \
    X(kScenarioTable, 48)           /* a row of an interpolation's scenario table cannot be read */                    \
    X(kStationFileOpen, 49)         /* a station or regression file cannot be opened or its description is bad */      \
    X(kStationFileClose, 50)        /* a station or regression file cannot be closed; a badly named netCDF input */    \
    X(kStationFileEnd, 51)          /* a station or regression file ends before the start date */                      \
    X(kDataDate, 52)                /* a bad or disagreeing date of the input data */                                  \
    X(kInterpolationMethod, 53)     /* an interpolation method outside 1..12 */                                        \
    X(kAnisotropy, 54)              /* an anisotropy slope or ratio out of range */                                    \
    X(kCapillaryError, 55)          /* the capillary exchange of a soil cell cannot be computed */                     \
    X(kTracerError, 56)             /* a tracer line of [substance_transport] is missing or unreadable */              \
    X(kTooManyTracers, 58)          /* more than 9 tracers */                                                          \
    X(kTracerNames, 59)             /* two tracers whose names share the first three characters */                     \
    X(kFirstZoneEmpty, 61)          /* the first flow-travel-time zone of a subbasin has no cells */                   \
    X(kTimeStep, 63)                /* an unusable or disagreeing time step */                                         \
    X(kWarmStartOpen, 64)           /* the warm-start file cannot be opened */                                         \
    X(kTableAppend, 65)             /* a point-output, abstraction or reservoir table cannot be opened to append */    \
    X(kCellSize, 66)                /* a cell size not above 0, or cell sizes that do not match the cell area */       \
    X(kBadGridCell, 67)             /* a grid of the soil model unusable on one of its cells */                        \
    X(kSplineMesh, 70)              /* the spline stations do not form a mesh */                                       \
    X(kWarmStartContent, 71)        /* the warm-start file lacks a section or holds a value that does not fit */       \
    X(kStationFilesDisagree, 73)    /* the station files of one variable disagree */                                   \
    X(kRelCellAreaMissing, 74)      /* the RelCellArea grid is missing */                                              \
    X(kGlacierError, 80)            /* an unusable glacier or permafrost setting or grid */                            \
    X(kAllocation, 81)              /* memory cannot be allocated */                                                   \
    X(kEqualAbscissae, 82)          /* two stations of one spline at the same coordinate */                            \
    X(kGlacierInTwoSubbasins, 84)   /* a glacier lying in more than one subbasin */                                    \
    X(kOutputListOrder, 97)         /* the subbasin codes of [output_list] not ascending */                            \
    X(kStoppedByUser, 98)           /* interrupted (Ctrl-C), stopped at once */                                        \
    X(kStoppedAfterResults, 99)     /* interrupted or terminated, stopped after writing all results */                 \
    X(kOtherFailure, 103)           /* a failure inside a model part that is none of the others */                     \
    X(kSpecialOutputSection, 104)   /* an item of [special_output] missing or unreadable */                            \
    X(kLayerTableEntry, 110)        /* an entry of the multilayer land-use table cannot be read */                     \
    X(kLayerCounts, 111)            /* the multilayer land-use types have different numbers of layers */               \
    X(kLanduseLayersMissing, 112)   /* a multilayer land-use entry without Landuse_Layers */                           \
    X(kEntityCount, 133)            /* [RegionalSuperposition] without a readable NumberOfEntities */                  \
    X(kBadRegions, 134)             /* the region codes of a superposition input do not fit the region grid */         \
    X(kBadWeights, 135)             /* the weights of a superposition input are not one per region */                  \
    X(kDayOutsideYear, 150)         /* a land-use curve asked for a date that is no calendar day */                    \
    X(kFixPointOutsideYear, 152)    /* the altitude correction moves a land-use fix point out of the year */           \
    X(kDayIsNoDate, 153)            /* a monthly land-use value asked for a day of the year that is no date */         \
    X(kMonthOutsideYear, 154)       /* a monthly land-use value asked for a day outside its month */                   \
    X(kTableNoData, 201)            /* a table file without a data line after its header */                            \
    X(kTablePosition, 202)          /* the read position of a table file cannot be taken */                            \
    X(kObservedFormat, 203)         /* the observed-discharge file cannot be read or lacks a column */                 \
    X(kLakeInitMethod, 211)         /* a lake initialization method other than 1 or 2 */                               \
    X(kLakeUneven, 213)             /* the cells of a lake do not reach the same level */                              \
    X(kLakeOutsideSubbasin, 224)    /* a lake with cells outside the subbasin of its routing section */                \
    X(kLakeTableFile, 225)          /* the level-volume table of a lake cannot be written */                           \
    X(kBadRuleSection, 226)         /* a rule section of an abstraction or reservoir cannot be read */                 \
    X(kFromFileGap, 227)            /* the input table of a from_file abstraction leaves a gap or steps back */        \
    X(kSubStepTooLong, 228)         /* the sub-step dTmin of a reservoir longer than the time step */                  \
    X(kUnknownTarget, 229)          /* the TargetReservoir of a connection is no other reservoir */                    \
    X(kLakeWithoutDepth, 230)       /* a lake whose cells hold no depth */                                             \
    X(kLakeWithoutCells, 231)       /* a lake whose number no cell of lake_codes holds */                              \
    X(kInternInflowTwice, 300)      /* two internal abstractions feed the same intern inflow */                        \
    X(kInternInflowOwnBasin, 301)   /* an internal abstraction feeds an intern inflow of its own subbasin */           \
    X(kInternInflowUnfed, 302)      /* an intern inflow without an internal abstraction that feeds it */               \
    X(kAbstractionUnused, 303)      /* an internal abstraction without an intern inflow of its number */               \
    X(kLayerLanduseCode, 311)       /* a land-use code not in the multilayer land-use table */                         \
    X(kLayerCode, 312)              /* a layer code of the multilayer table not in the land-use table */               \
    X(kDiagnosticsFile, 320)        /* the diagnostics file cannot be created */                                       \
    X(kNoExtraLines, 404)           /* [snow_model]: the line after the read code is empty */                          \
    X(kBadDepositionSlope, 405)     /* [snow_model]: maximum slope for deposition outside 0..90 degrees */             \
    X(kBadDepositionFactor, 406)    /* [snow_model]: maximum deposition factor not above 0 */                          \
    X(kBadSlideSlope, 407)          /* [snow_model]: minimum slope for slides not within (0, 90] degrees */            \
    X(kBadSlideParameter, 408)      /* [snow_model]: slide mass fraction or long-wave factor out of range */           \
    X(kBadSnowMethod, 409)          /* [snow_model]: a snow method outside 1..14 */                                    \
    X(kNoPondGrid, 410)             /* lakes switched on without ponding grid, found by the snow model */              \
    X(kBadStatisticName, 411)       /* the qglac statistic file name has no extension */                               \
    X(kSemaphoreDelete, 1001)       /* external coupling: the semaphore file cannot be deleted */                      \
    X(kExchangedFile, 1002)         /* external coupling: a received grid cannot be renamed or deleted */              \
    X(kReadGridName, 1003)          /* external coupling: no grid of the name that receives a grid */                  \
    X(kWriteGridName, 1004)         /* external coupling: no grid of the name to write */                              \
    X(kStatisticName, 1005)         /* external coupling: no zone statistic of the name to write */                    \
    X(kPointCoordinates, 1006)      /* point output: more X than Y coordinates or the other way round */               \
    X(kPointLevels, 1007)           /* point output: levels not one per point; a table cannot be created */            \
    X(kPointOutsideGrid, 1008)      /* point output: a point outside the grid */                                       \
    X(kPointLevelRange, 1009)       /* point output: a level below 1 or above the layers */                            \
    X(kExchangeTimeout, 1010)       /* external coupling: the other model's files did not come in time */              \
    X(kExchangeWrite, 1011)         /* external coupling: a file for the other model cannot be written */              \
    X(kHruGridMissing, 1030)        /* spin-up: no classification grid and no HydrologicResponseUnits */               \
    X(kHruClassError, 1031)         /* spin-up: a class above 9999 */                                                  \
    X(kInterpolatedGridEmpty, 1050) /* an interpolated grid without value on a step or a catchment cell */             \
    X(kTooManyNetcdfFiles, 1100)    /* grids read from more than 200 netCDF files */                                   \
    X(kCanopyEnergyGridMissing, 1160) /* canopy energy balance without albedo, snow storage or surftemp */             \
    X(kUnsupportedInterception, 1161) /* an interception method that does not exist */                                 \
    X(kAssimilationList, 1200)        /* data assimilation: a list file unopened, unreadable or not in time order */   \
    X(kAssimilationYear, 1205)        /* data assimilation: a record dated outside 1..9999 */                          \
    X(kAssimilationGrid, 1210)        /* data assimilation: a grid-ID that is no state grid of the run */              \
    X(kLiquidSnowMissing, 1211)       /* data assimilation: snowstorage_liquid missing */                              \
    X(kSolidSnowMissing, 1212)        /* data assimilation: snowstorage_solid missing */                               \
    X(kGlacierSnowMissing, 1214)   /* data assimilation: the total glacier snow storage or GlacierizedCells missing */ \
    X(kGlacierSolidMissing, 1215)  /* data assimilation: the solid glacier snow storage missing */                     \
    X(kGlacierLiquidMissing, 1216) /* data assimilation: the liquid glacier snow storage missing */                    \
    X(kReservoirRule, 1220)        /* data assimilation: a reservoir rule that cannot be used */                       \
    X(kAssimilationSection, 1299)  /* data assimilation: an item of [data_assimilation] missing or unreadable */

namespace exit_code {

#define KORVO_EXIT_CODE_CONSTANT(name, code) constexpr int name = code;
KORVO_EXIT_CODES(KORVO_EXIT_CODE_CONSTANT)
#undef KORVO_EXIT_CODE_CONSTANT

// The named codes as a list (for the check against README.md).
struct Named {
    const char* name;
    int code;
};
#define KORVO_EXIT_CODE_ENTRY(name, code) Named{#name, code},
constexpr Named kAll[] = {KORVO_EXIT_CODES(KORVO_EXIT_CODE_ENTRY)};
#undef KORVO_EXIT_CODE_ENTRY

}  // namespace exit_code

#endif
