import { withLayout } from '@/layouts/withLayout';
import { InstructionPage } from '@/features/online-tests/InstructionPage';

export default withLayout(InstructionPage, '/test/instruction');
