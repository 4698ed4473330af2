# Test sources that start threads yet are not run under ThreadSanitizer:
# each entry is the source's path relative to the project, then the reason.
# tw_check_tsan_label (TwTargets.cmake) reads the paths; keep the reasons
# true, and prefer the label "tsan" to an entry here.
set(TW_TSAN_OPT_OUT
)
