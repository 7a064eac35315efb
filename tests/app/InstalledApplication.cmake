# Installs the build into a fresh prefix and runs the application's end-to-end test
# against the installed bin/hushmark, which must find its reader in lib/hushmark/.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file bin/hushmark lib/hushmark/hushmark-reader lib/hushmark/libhushmark-recognition.so)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the installation has no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env HM_E2E_APPLICATION=${PREFIX}/bin/hushmark
  ${TESTS} --gtest_filter=ApplicationEndToEnd.* RESULT_VARIABLE passed)
file(REMOVE_RECURSE ${PREFIX})
if(NOT passed EQUAL 0)
  message(FATAL_ERROR "the installed application failed its end-to-end test")
endif()
