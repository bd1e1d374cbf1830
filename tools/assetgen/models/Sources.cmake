# The model generator's sources, for the assetgen executable.
set(ASSETGEN_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Fin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GltfWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Loft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Noise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Props.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharkRig.cpp
)
