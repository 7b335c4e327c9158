// Writes the conversion fixtures into a folder; with --convert converts each
// with every output on, beside it.
#include "datafiles/QzFile.h"
#include "tools/testkit/ConversionFixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Exit code 2 means wrong arguments, 1 that at least one fixture did not open or convert, 0 that
// none failed. A failure is reported and counted, and the loop goes on to the next fixture.
int main(int argc, char** argv)
{
    const bool convert = argc == 3 && std::strcmp(argv[2], "--convert") == 0;
    if (argc < 2 || (argc == 3 && !convert) || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [--convert]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failed = 0;
    for (const auto& fixture : tools::testkit::ConversionFixtures()) {
        std::string path = folder + "/" + fixture.name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Open reads the same path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(fixture.bytes.data()),
                   static_cast<std::streamsize>(fixture.bytes.size()));
        if (!convert)
            continue;
        datafiles::CQzFile file;
        // Set before Open, so that it already holds while the file is opened.
        file.m_bShowMessages = false;
        if (!file.Open(path, true, false)) {
            std::fprintf(stderr, "%s: does not open\n", path.c_str());
            ++failed;
            continue;
        }
        using namespace datafiles;
        const ExportFileTypes all = kExportHeader | kExportVelocity | kExportAmplitude | kExportSensors |
                                    kExportDiagnostics | kExportRange | kExportWave | kExportAdv | kExportCorrelation |
                                    kExportProfile | kExportProfileCsv | kExportStateLog | kExportNmea;
        base::OleDateTime from{0, false};
        base::OleDateTime to{0, false};
        // Convert gets a copy of its own, and the message below still prints the path that was
        // written.
        std::string output = path;
        if (!file.Convert(output, &from, &to, all, false, true, false, false, true, false, false, ";", nullptr)) {
            std::fprintf(stderr, "%s: conversion failed\n", path.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
