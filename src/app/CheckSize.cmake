# Fails when a file is larger than its budget, so that the shipped program
# does not grow past what it is allowed without anyone noticing.
#   cmake -DFILE=<file> -DMAX_BYTES=<n> -P CheckSize.cmake
cmake_minimum_required(VERSION 3.20)
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes (budget ${MAX_BYTES})")
if(size GREATER MAX_BYTES)
  message(FATAL_ERROR "${FILE} is ${size} bytes, over its budget of ${MAX_BYTES}")
endif()
