vostrel_test(test_spans
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/span_test.cpp
  LIBS vostrel_spans)
