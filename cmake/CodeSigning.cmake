# Authenticode for what users run. Windows asks users to trust the publisher
# of OrvaneSetup.exe before giving it administrator rights, and names an
# unsigned program's publisher "unknown". After linking (and after the debug
# information went into OrvaneSetup.exe.debug) the program is signed with
# osslsigncode. The studio's release build names its own certificate; the
# windows presets name the test certificate of tests/keys/authenticode/,
# which nothing outside the tests trusts. Empty: an unsigned program.
set(ORVANE_CODE_SIGNING_CERT "" CACHE FILEPATH
  "Code-signing certificate (PEM or DER, with its chain) for OrvaneSetup.exe; empty: unsigned")
set(ORVANE_CODE_SIGNING_KEY "" CACHE FILEPATH "The certificate's private key")
set(ORVANE_CODE_SIGNING_TIMESTAMP_URL "" CACHE STRING
  "RFC 3161 time-stamping server (osslsigncode -ts), so the signature outlives the certificate")
set(ORVANE_CODE_SIGNING_OPTIONS "" CACHE STRING
  "Further osslsigncode sign options, ;-separated (-readpass FILE; -pkcs12 FILE; -pkcs11module ...)")

function(orvane_sign_program target)
  if(NOT ORVANE_WINDOWS OR (ORVANE_CODE_SIGNING_CERT STREQUAL "" AND ORVANE_CODE_SIGNING_OPTIONS STREQUAL ""))
    return()
  endif()
  find_program(ORVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  set(credentials "")
  if(NOT ORVANE_CODE_SIGNING_CERT STREQUAL "")
    set(credentials -certs ${ORVANE_CODE_SIGNING_CERT} -key ${ORVANE_CODE_SIGNING_KEY})
  endif()
  set(timestamp "")
  if(NOT ORVANE_CODE_SIGNING_TIMESTAMP_URL STREQUAL "")
    set(timestamp -ts ${ORVANE_CODE_SIGNING_TIMESTAMP_URL})
  endif()
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${file}.signed
    COMMAND ${ORVANE_OSSLSIGNCODE} sign ${credentials} ${ORVANE_CODE_SIGNING_OPTIONS}
      -h sha256 -n "Orvane Setup" -i "http://${ORVANE_WEB_ADDRESS}/" ${timestamp}
      -in ${file} -out ${file}.signed
    COMMAND ${CMAKE_COMMAND} -E rename ${file}.signed ${file}
    VERBATIM)
endfunction()
