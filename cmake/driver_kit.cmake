# The driver writer's kit (scripts/package.sh puts it into the release's sdk folder): the pipe
# protocol's client library as one archive that holds every library of ours it links, so that a
# driver links that one file and the system's libraries; its public header and the headers that
# header includes.
if(NOT (WIN32 AND TARGET pellacor_client))
  return()
endif()

# The static libraries of this project that `target` links, itself included, depth first.
function(pellacor_static_closure target out)
  set(seen ${${out}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(links ${target} ${property})
    if(links)
      foreach(link IN LISTS links)
        if(TARGET ${link})
          get_target_property(type ${link} TYPE)
          get_target_property(imported ${link} IMPORTED)
          if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
            pellacor_static_closure(${link} seen)
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(kit_libraries)
pellacor_static_closure(pellacor_client kit_libraries)
set(kit ${CMAKE_BINARY_DIR}/sdk)
set(mri "create ${kit}/lib/libpellacor_client.a\n")
foreach(library IN LISTS kit_libraries)
  string(APPEND mri "addlib $<TARGET_FILE:${library}>\n")
endforeach()
string(APPEND mri "save\nend\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/driver_kit.mri CONTENT "${mri}")

add_custom_command(
  OUTPUT ${kit}/lib/libpellacor_client.a
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kit}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kit}/lib ${kit}/include/common
  COMMAND sh -c "\"$0\" -M < \"$1\"" ${CMAKE_AR} ${CMAKE_BINARY_DIR}/driver_kit.mri
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/client/pellacor_client.h ${kit}/include/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/common/pipe_packet.h ${kit}/include/common/
  DEPENDS ${kit_libraries} ${PROJECT_SOURCE_DIR}/client/pellacor_client.h
          ${PROJECT_SOURCE_DIR}/common/pipe_packet.h
  VERBATIM)
add_custom_target(driver_kit DEPENDS ${kit}/lib/libpellacor_client.a)
