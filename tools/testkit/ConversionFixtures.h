#pragma once

#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/FamilyFixtures.h"

#include <string>
#include <vector>

// Small recorder files of every conversion family, to convert by hand or in
// the sentence check.
namespace tools::testkit {

struct Fixture {
    std::string name; // file name with the extension that types it
    datafiles::testkit::Bytes bytes;
};

std::vector<Fixture> ConversionFixtures();

} // namespace tools::testkit
