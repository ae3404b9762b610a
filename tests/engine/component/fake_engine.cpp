// Broken stand-ins for the engine library, built twice: without the create entry point, and
// with a wrong interface version.
extern "C" {
__attribute__((visibility("default"))) int tessamond_abi_version() { return FAKE_ABI_VERSION; }
#if FAKE_HAS_CREATE
__attribute__((visibility("default"))) void *tessamond_create(void *) { return nullptr; }
#endif
__attribute__((visibility("default"))) void tessamond_destroy(void *) {}
}
