# Double arithmetic must round to double precision everywhere pixels are
# compared: SSE2 math, no x87 extended precision, no fused multiply-add.
set(OMBREL_FP_FLAGS -msse2 -mfpmath=sse -ffp-contract=off)

function(ombrel_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Public: whatever links the target compiles with the same arithmetic.
  target_compile_options(${target} PUBLIC ${OMBREL_FP_FLAGS})
endfunction()

# Windows programs and the plug-in carry their own runtime: libgcc,
# libstdc++ and winpthread are linked in, so only system DLLs are imported.
set(OMBREL_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
