// The translation unit that compiles the precompiled test headers once per
// build (suite_test_headers); every test executable reuses them.
