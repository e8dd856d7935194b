// What scripts/view-file-writes must find: each line below the marker writes a file in one of
// the ways it looks for, and the lines above it write nothing. Never compiled.
void harmless()
{
    // Removes characters or elements by position, so the name "remove" alone must not count as a
    // file deletion.
    names.remove(0, 1);
    // With three arguments this is the algorithm that shifts elements within a range; the
    // one-argument form from cstdio would delete a file.
    std::remove(list.begin(), list.end(), 0);
    model->rename(item, "Kick");
    Preferences::setValue(Preferences::showHiddenFiles, true);
    UserDefaults::standard().setBoolean("showHiddenFiles", true);
    // The same call as the first one below the marker; only the open mode tells reading from
    // writing.
    file.open(QIODevice::ReadOnly);
    SquidBankFile::writeName(folder, library, content);
    co_await manager.openEditWork(player)->saveAudioChanges();
    // One argument and a result that is used, unlike the three-argument convert below, which names
    // a destination.
    const QString shown = filters.convert(name);
    cache.waveform(key);
    const auto record = store->metadata(path);
}
// writes:
void writes()
{
    file.open(QIODevice::WriteOnly);
    // Here the mode is spelled through QFile and combined with another flag.
    file.open(QFile::ReadWrite | QFile::Append);
    QSaveFile saved(path);
    QTemporaryFile temporary;
    // The constructor already creates the directory on disk, so the declaration alone is a write.
    QTemporaryDir folder;
    QSettings settings(path, QSettings::IniFormat);
    QFile::copy(from, to);
    QFile::remove(path);
    QDir().mkpath(path);
    QDir(folder).removeRecursively();
    QDir(folder).rename(from, to);
    // Opening an output stream creates the file or empties an existing one, even if nothing is
    // streamed into it.
    std::ofstream out(path);
    std::filesystem::remove_all(path);
    FILE* handle = fopen(path, "w");
    ::unlink(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT);
    FileOperations::copyFile(from, to, FileOperations::Existing::keep);
    TemporaryFiles::create(folder);
    QDir(folder).remove(name);
    AudioEditFiles::removeFiles({workingCopy});
    const auto outcome = AudioEditFiles::save(request);
    writeCuePoints(points, path);
    auto writer = AudioFileWriter::create(path, settings);
    applyFade(path, 0, 100, true, false);
    cache->storeStereoWaveform(key, data);
    converter->convert(source, destination, quality);
    SampleTransfer::transferOne(source, destination, method, quality);
    LibraryManager::createModuleFolders(BuiltInModule::morphagene, url, 4);
    store->modifyMetadata(path, [](SampleMetadata& record) { record.rating = 5; });
    MetadataStore::shared().recordDerivation(source, made);
    store->setPitchNote(note, path);
}
