# The library's dynamic symbol table holds exactly the interface's functions.
set(expected
  QZGetBandEst QZGetBandEstLV QZGetDirectionalSpectrum QZGetFullDirSpectraWithEnergy QZGetFullWaveDirSpectrum
  QZGetMeanBurstCurrent QZGetMeanBurstCurrentLV QZGetQzWaveBaseVer QZGetScaledEnergySpec
  QZGetScaledEnergySpecAllType QZGetWavePar QZGetWaveParLV QZGetWaveSpectrum QZGetWaveSpectrumLV QZPreProcess
  QZPreProcessLV QZPreProcessSUV QZProcess QZProcessReturnInt QZProcessReturnIntLV QZSetFourierCoefficientSpectra
  QZSetInstrumentConfig QZSetInstrumentConfigLV QZSetProcPar QZSetProcParLV QZSetSpectraUsed QZSetWaveHeader
  QZSetWaveHeaderLV QZSetWaveSample QZSetWaveSampleLV QZSetWaveSampleSUV)

if(NOT NM)
  set(NM nm)
endif()
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(found)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; linker-made markers are not exports
  if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ ]+)$")
    set(name ${CMAKE_MATCH_2})
    if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
      list(APPEND found ${name})
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports differ\n expected: ${expected}\n found: ${found}")
endif()
list(LENGTH found count)
message(STATUS "${count} exports as expected")
