# The folders of code and what each may use: the one declaration of the
# layer graph. The build makes the layers' libraries, their links and their
# include roots from it (cmake/LayerTargets.cmake); every build scans the
# sources against it (cmake/CheckLayers.cmake); the README's list is checked
# against it (tests/layers/layer_list_test.cmake).
#
# The plug-in's folders are layers, each one a library that may use only the
# layers it depends on and what those reach. A layer's library shows its
# headers only to the libraries that link it, so an include outside the graph
# does not compile; the scan stops the build on such an include before it is
# compiled, and also on what no include path can catch, such as a header
# nothing compiles yet or a relative "../" include; and each layer is linked
# on its own with only what it depends on, so a call outside the graph, even
# through a declaration written out by hand, is left unresolved and fails
# the build.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/LayerGraph.cmake)

# The engine: pure code over buffers and numbers, built for the build
# machine as well (native/); the module takes of it what the run calls.
ombrel_layer(effect ALSO_NATIVE BY_USE)
# What every layer shares of the host's protocol.
ombrel_layer(protocol)
# The resource numbers.
ombrel_layer(resources)
# Service slots, tracked allocator, module instance.
ombrel_layer(host DEPENDS protocol)
# The host utility library.
ombrel_layer(hostutil DEPENDS host)
# Modal dialog call, framework, parameters dialog.
ombrel_layer(dialogs DEPENDS host resources)
# Entry point, host records, filter run.
ombrel_layer(plugin DEPENDS dialogs effect)

# The folders that are no layer, checked the same way. The stand-in host
# plays the editor with the plug-in's own records; the render command's two
# ends share its protocol and neither includes the other, its server is a
# program of the stand-in host that counts drops with the engine's own rule
# to reach a pattern, and its front end reads the drop parameters and the
# version where the plug-in declares them. Nothing here may include tests/, bench/
# or another folder that is not declared, and no layer may include any of
# these.
ombrel_folder(testhost DEPENDS dialogs)
ombrel_folder(render/protocol)
ombrel_folder(render/server DEPENDS effect render/protocol testhost)
# The front end's wings, lowest first: what the command prints; picture
# files (decoding, encoding, metadata); Wine, the display and processes; the
# command itself. The two middle wings do not know each other.
ombrel_folder(render/frontend/report)
ombrel_folder(render/frontend/picture DEPENDS render/frontend/report render/protocol)
ombrel_folder(render/frontend/wine DEPENDS render/frontend/report render/protocol)
ombrel_folder(render/frontend/command DEPENDS render/frontend/picture render/frontend/wine render/protocol protocol resources)
