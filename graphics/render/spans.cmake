# Span kernels: textured rows of turned blits and textured polygons (affine),
# rows of the ground plane, Gouraud rows with their dither tables.
add_library(vostrel_spans STATIC
  ${CMAKE_CURRENT_LIST_DIR}/YxRsBlt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YxRsBltCk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YxRsBltGeneric.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YxLnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YxRsBltGradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yxdither.cpp
)
target_link_libraries(vostrel_spans PUBLIC vostrel_foundation)
