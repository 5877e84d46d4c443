# The shipped settings, the record a first start plays from, are kept once:
# in data/default-settings.tmp, as the hand-off file holds them. This turns
# the file into the default column of the field table: 33 float literals in
# file order, for contract.cpp to include.
#
#   cmake -DIN=default-settings.tmp -DOUT=shipped_settings.inc -P shipped_settings.cmake
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" text)
# Commas and line ends alike separate the numbers, as for the programs.
string(REGEX REPLACE "[\r\n,]+" ";" items "${text}")
list(FILTER items EXCLUDE REGEX "^$")
list(LENGTH items count)
if(NOT count EQUAL 33)
  message(FATAL_ERROR "${IN}: ${count} numbers, a hand-off record has 33")
endif()

set(body "")
foreach(item IN LISTS items)
  if(NOT item MATCHES "^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([Ee][+-]?[0-9]+)?$")
    message(FATAL_ERROR "${IN}: \"${item}\" is not a number in write form")
  endif()
  # A float literal needs a point or an exponent before its suffix.
  if(item MATCHES "[.Ee]")
    string(APPEND body "${item}f,\n")
  else()
    string(APPEND body "${item}.f,\n")
  endif()
endforeach()
get_filename_component(source "${IN}" NAME)
file(WRITE "${OUT}" "// Made from ${source} at build time: edit that file, not this one.\n${body}")
