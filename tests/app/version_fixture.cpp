// Carries only the version resource of version_fixture.rc; never run.
int main() {
    return 0;
}
